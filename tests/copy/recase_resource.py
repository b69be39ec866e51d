"""Writes a resource name or type of a built module in another case, which
windres cannot: it upper-cases every name it is given.

usage: recase_resource.py FILE OLD NEW   (OLD and NEW of one length)
"""
import sys

path, old, new = sys.argv[1:4]
assert len(old) == len(new)
with open(path, "rb") as f:
    data = f.read()
old_bytes, new_bytes = old.encode("utf-16-le"), new.encode("utf-16-le")
if data.count(old_bytes) != 1:
    sys.exit("%s: %r found %d times, not once" % (path, old, data.count(old_bytes)))
with open(path, "wb") as f:
    f.write(data.replace(old_bytes, new_bytes))
