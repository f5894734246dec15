#!/usr/bin/env python3
"""What the junk-file and file-finder end-to-end tests read from kestrover-cli's JSON, from
jdupes and from a freedesktop trash, as sorted lines that GNU diff can compare.

Usage:
  junk-finder-check.py scan-paths SCAN.json          the paths a junk scan listed
  junk-finder-check.py deleted-paths CLEAN.json      the paths a junk clean deleted
  junk-finder-check.py kept-paths CLEAN.json         the paths it could not delete
  junk-finder-check.py found-paths FIND.json         the paths find listed
  junk-finder-check.py groups FIND.json C_HOST TREE  find --duplicates' groups, one a line
  junk-finder-check.py jdupes OUTPUT C_HOST TREE [--by-name]
                                                     jdupes' groups, one a line; --by-name splits
                                                     them into files of equal name (case ignored)
  junk-finder-check.py untrash TRASH                 moves every item of the trash back to the
                                                     host path its .trashinfo names, prints them
                                                     with their links resolved

Windows paths name drive C: only; C_HOST is the host folder mapped as C:, TREE the host folder
searched. A group line is its paths, sorted, joined by " | "; every name of a file with hard
links becomes the first of its names in TREE, so that groups compare whichever name a tool kept (and a group holding two
names of one file shows it twice).
"""
import json
import os
import sys
import urllib.parse


def load(path):
    with open(path, encoding="utf-8") as stream:
        return json.load(stream)


def to_host(windows_path, c_host):
    if windows_path[:3].upper() != "C:\\":
        raise SystemExit(f"not a path on drive C: {windows_path!r}")
    return os.path.join(c_host, windows_path[3:].replace("\\", "/"))


def to_windows(host_path, c_host):
    relative = os.path.relpath(host_path, c_host)
    return "C:\\" + relative.replace("/", "\\")


class HardLinks:
    """Maps every name of a file to the first of its names in the tree, by path order."""

    def __init__(self, c_host, tree):
        self.c_host = c_host
        self.first_name = {}
        for folder, _, files in os.walk(tree):
            for name in files:
                host = os.path.join(folder, name)
                info = os.lstat(host)
                if info.st_nlink < 2:
                    continue
                key = (info.st_dev, info.st_ino)
                path = to_windows(host, c_host)
                known = self.first_name.get(key)
                if known is None or path.lower() < known.lower():
                    self.first_name[key] = path

    def canonical(self, windows_path):
        info = os.lstat(to_host(windows_path, self.c_host))
        return self.first_name.get((info.st_dev, info.st_ino), windows_path)

    def resolve(self, groups):
        # Two names of one file in a group stay two entries, so such a group shows.
        lines = [" | ".join(sorted((self.canonical(path) for path in group), key=str.lower))
                 for group in groups]
        return sorted(lines, key=str.lower)


def print_lines(lines):
    for line in lines:
        print(line)


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    command = argv[1]
    if command == "scan-paths":
        print_lines(sorted(item["path"] for item in load(argv[2])["items"]))
    elif command in ("deleted-paths", "kept-paths"):
        deleted = command == "deleted-paths"
        print_lines(sorted(entry["path"] for entry in load(argv[2])["entries"]
                           if (entry["outcome"] == "deleted") == deleted))
    elif command == "found-paths":
        print_lines(sorted(entry["path"] for entry in load(argv[2])))
    elif command == "groups":
        groups = {}
        for entry in load(argv[2]):
            groups.setdefault(entry["duplicate_group"], []).append(entry["path"])
        if None in groups:
            raise SystemExit("an entry of a duplicate search has no group")
        print_lines(HardLinks(argv[3], argv[4]).resolve(groups.values()))
    elif command == "jdupes":
        c_host = argv[3]
        by_name = "--by-name" in argv[5:]
        groups, current = [], []
        with open(argv[2], encoding="utf-8") as stream:
            for line in stream.read().splitlines() + [""]:
                if line:
                    current.append(to_windows(line, c_host))
                elif current:
                    groups.append(current)
                    current = []
        if by_name:
            split = []
            for group in groups:
                names = {}
                for path in group:
                    names.setdefault(path.rsplit("\\", 1)[1].lower(), []).append(path)
                split.extend(paths for paths in names.values() if len(paths) >= 2)
            groups = split
        print_lines(HardLinks(c_host, argv[4]).resolve(groups))
    elif command == "untrash":
        trash = argv[2]
        restored = []
        for info_name in sorted(os.listdir(os.path.join(trash, "info"))):
            if not info_name.endswith(".trashinfo"):
                continue
            with open(os.path.join(trash, "info", info_name), encoding="utf-8") as stream:
                fields = dict(line.split("=", 1) for line in stream.read().splitlines()
                              if "=" in line)
            original = urllib.parse.unquote(fields["Path"])
            if not os.path.isabs(original):
                # Relative paths are relative to the folder that holds the trash.
                original = os.path.join(os.path.dirname(os.path.abspath(trash)), original)
            item = os.path.join(trash, "files", info_name[: -len(".trashinfo")])
            if os.path.lexists(original):
                raise SystemExit(f"{original} is in the trash and back in its place too")
            os.makedirs(os.path.dirname(original), exist_ok=True)
            os.rename(item, original)
            os.unlink(os.path.join(trash, "info", info_name))
            restored.append(os.path.realpath(original))
        print_lines(sorted(restored))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
