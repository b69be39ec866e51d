"""A PE file's resources as pefile reads them, for the packager's tests."""
import pefile


def resources_of(pe):
    """{(type, name, lang): bytes}; type and name as str."""
    found = {}
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for lang in n.directory.entries:
                d = lang.data.struct
                found[(str(t.name or t.id), str(n.name or n.id), lang.id)] = \
                    pe.get_data(d.OffsetToData, d.Size)
    return found
