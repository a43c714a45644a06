// The catalog side of checkout: search, category chips and the item cards.
import { useMemo, useState } from "react";
import { Search } from "lucide-react";
import type { InventoryItem } from "../api/types";
import { firstImage, formatMoney } from "../shared/format";
import { cn } from "../shared/ui/cn";
import { Button, Card, Input } from "../shared/ui/primitives";

export const ALL_CATEGORIES = "ALL";

export function categoryOf(item: Pick<InventoryItem, "category">): string {
  return item.category.trim() === "" ? "General" : item.category;
}

/** "ALL", then each category in the order of its first item. */
export function categoryChips(items: readonly InventoryItem[]): string[] {
  const chips = [ALL_CATEGORIES];
  for (const item of items) if (!chips.includes(categoryOf(item))) chips.push(categoryOf(item));
  return chips;
}

export function visibleItems(items: readonly InventoryItem[], category: string, search: string): InventoryItem[] {
  const needle = search.trim().toLowerCase();
  return items.filter((item) => {
    if (category !== ALL_CATEGORIES && categoryOf(item) !== category) return false;
    if (needle === "") return true;
    return [item.name, categoryOf(item), item.sku ?? "", item.barcode ?? ""].join(" ").toLowerCase().includes(needle);
  });
}

export function CatalogPanel({
  items,
  loading,
  onDetails,
  onAdd,
}: {
  items: InventoryItem[];
  loading: boolean;
  onDetails: (item: InventoryItem) => void;
  onAdd: (item: InventoryItem) => void;
}) {
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState(ALL_CATEGORIES);
  const chips = useMemo(() => categoryChips(items), [items]);
  const shown = useMemo(() => visibleItems(items, category, search), [items, category, search]);

  return (
    <section aria-label="Catalog" className="flex min-w-0 flex-col gap-3 lg:min-h-0">
      <div className="relative">
        <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          aria-label="Search catalog"
          placeholder="Search item, category, SKU, barcode..."
          className="pl-9"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </div>
      <div role="group" aria-label="Categories" className="flex flex-wrap gap-2">
        {chips.map((chip) => (
          <Button
            key={chip}
            size="sm"
            variant={chip === category ? "default" : "outline"}
            aria-pressed={chip === category}
            onClick={() => setCategory(chip)}
          >
            {chip}
          </Button>
        ))}
      </div>
      {loading ? (
        <p role="status" className="py-10 text-center text-sm text-muted-foreground">
          Loading catalog...
        </p>
      ) : shown.length === 0 ? (
        <p className="py-10 text-center text-sm text-muted-foreground">No items match this search.</p>
      ) : (
        <ul
          className="grid grid-cols-[repeat(auto-fill,minmax(11rem,1fr))] content-start gap-3 lg:min-h-0 lg:flex-1 lg:overflow-y-auto lg:pr-1"
          aria-label="Items"
        >
          {shown.map((item) => {
            const image = firstImage(item.image_urls_json);
            return (
              <li key={item.id}>
                <Card className="flex h-full flex-col overflow-hidden">
                  <div className="flex h-24 items-center justify-center bg-muted text-xs text-muted-foreground">
                    {image ? <img src={image} alt="" className="size-full object-cover" /> : "No image"}
                  </div>
                  <div className="flex flex-1 flex-col gap-1 p-3">
                    <span className="text-xs text-muted-foreground uppercase">{categoryOf(item)}</span>
                    <span className="line-clamp-2 font-medium break-words">{item.name}</span>
                    <span className="font-semibold tabular-nums">{formatMoney(item.price)}</span>
                    <div className={cn("mt-auto flex gap-2 pt-2")}>
                      <Button size="sm" variant="outline" className="flex-1" aria-label={`Details: ${item.name}`} onClick={() => onDetails(item)}>
                        Details
                      </Button>
                      <Button size="sm" className="flex-1" aria-label={`Add to Cart: ${item.name}`} onClick={() => onAdd(item)}>
                        Add to Cart
                      </Button>
                    </div>
                  </div>
                </Card>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
