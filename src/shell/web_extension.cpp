// Loaded by WebKit into the page's web process (see make_web_context); the program hands it whether the
// window draws in software only.
//
// Drawing in software, the web process allocates large blocks that are freed again soon. glibc raises its
// threshold for serving a block with its own mapping each time such a block is freed, so before long the
// blocks come from the heap instead, and the heap keeps their pages once they are freed: some 8 MiB by the
// time the first screens have been shown. A fixed threshold (glibc's own starting value) maps and unmaps
// them on their own. With a GPU the buffers live with the driver, and glibc's default stays.
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr int kMmapThreshold = 128 * 1024;

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                              const GVariant* data) {
  auto* value = const_cast<GVariant*>(data);
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value))
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}
