"""What the shop scripts share: a korvane-bridge child, the program's data file of a data folder, photos."""
import json
import os
import subprocess
import tempfile

APP_FOLDER = "com.korvane.point.of.sale"


def database_path(data_home):
    return os.path.join(data_home, APP_FOLDER, "korvane_pos.db")


class Bridge:
    """korvane-bridge on a data folder (XDG_DATA_HOME), one request per line."""

    def __init__(self, bridge_path, data_home, args=()):
        env = dict(os.environ, XDG_DATA_HOME=data_home, TZ="Asia/Manila")
        self.child = subprocess.Popen([bridge_path, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)

    def raw(self, cmd, args=None):
        """The answer line as bytes (not decoded)."""
        self.child.stdin.write((json.dumps({"cmd": cmd, "args": args or {}}) + "\n").encode())
        self.child.stdin.flush()
        return self.child.stdout.readline()

    def call(self, cmd, args=None):
        answer = json.loads(self.raw(cmd, args))
        if not answer.get("ok"):
            raise RuntimeError(f"{cmd}: {answer.get('error')}")
        return answer["value"]

    def close(self):
        self.child.stdin.close()
        self.child.wait()


def photo_jpeg(width=760, height=570, quality=92):
    """One photo-like JPEG of about 150 KB (ImageMagick's plasma noise)."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "photo.jpg")
        subprocess.run(["convert", "-size", f"{width}x{height}", "-seed", "7", "plasma:fractal",
                        "-quality", str(quality), path], check=True)
        with open(path, "rb") as handle:
            return handle.read()


def variant(jpeg, label):
    """The same picture with a comment segment after its start marker: other bytes, the same image."""
    comment = label.encode()
    return jpeg[:2] + b"\xff\xfe" + (len(comment) + 2).to_bytes(2, "big") + comment + jpeg[2:]
