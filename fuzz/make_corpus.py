#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

Archive seeds are small archives from the test fixtures (the first argument; by default
tests/fixtures of the repository); the rest are made here. Seeds found later
(crashing inputs kept as regression seeds) live beside these and are not touched.
"""

import io
import pathlib
import sys
import tarfile

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"
FIXTURES = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent / "tests" / "fixtures"
ARCHIVES = FIXTURES / "archives"

# Archive kinds as the program numbers them.
LZH, ZIP, RAR, CAB, TAR, SEVENZ = range(6)

CRC_SEEDS = [
    "zip-cp932.zip", "zip-utf8-jp.zip", "zip-malformed.zip",
    "rar4-store.rar", "rar4-unicode.rar", "rar5-stored.rar", "rar5-subdir.rar",
    "7z-nonsolid.7z", "7z-solid.7z", "7z-empty-file.7z", "7z-malformed.7z",
]

LISTING_SEEDS = [
    (LZH, "lzh-lv0.lzh"), (LZH, "lzh-lv2.lzh"), (LZH, "lzh-cp932.lzh"),
    (ZIP, "zip-cp932.zip"), (ZIP, "own-zip-slip.zip"),
    (RAR, "rar4-store.rar"), (RAR, "rar5-stored.rar"),
    (CAB, "cab-none.cab"), (CAB, "cab-mszip.cab"),
    (TAR, "own-set.tar.gz"), (TAR, "txz-basic.txz"),
    (SEVENZ, "7z-nonsolid.7z"), (SEVENZ, "7z-empty-archive.7z"),
]


def small_tar():
    """A ustar archive of two files and a folder, without the padding to a full record."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        folder = tarfile.TarInfo("dir")
        folder.type = tarfile.DIRTYPE
        tar.addfile(folder)
        for name, body in (("dir/a.txt", b"alpha\n"), ("b.txt", b"bravo\n")):
            info = tarfile.TarInfo(name)
            info.size = len(body)
            tar.addfile(info, io.BytesIO(body))
    data = out.getvalue()
    return data[: 4 * 512 + 2 * 512]  # three headers and two data blocks, then two zero blocks


def ffp_string(text):
    """A string as FuzzedDataProvider.ConsumeRandomLengthString reads it, terminator included."""
    return text.replace(b"\\", b"\\\\") + b"\\;"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    for name in CRC_SEEDS:
        write("archive_crcs_fuzzer", name, (ARCHIVES / name).read_bytes())

    for kind, name in LISTING_SEEDS:
        write("archive_listing_fuzzer", name, bytes([kind]) + (ARCHIVES / name).read_bytes())
    write("archive_listing_fuzzer", "small.tar", bytes([TAR]) + small_tar())

    names = {
        "ascii": (ZIP, b"folder\\sub\\file.txt"),
        "cp932": (ZIP, "\u30c6\u30b9\u30c8\\\u8868.txt".encode("cp932")),
        "utf8": (SEVENZ, "\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt".encode("utf-8")),
        "invalid": (RAR, b"bad\xff\xfe\x80name"),
        "lzh-cp932": (LZH, "\u30bd\\x".encode("cp932")),
    }
    for name, (kind, raw) in names.items():
        write("member_names_fuzzer", name, bytes([kind]) + raw)

    # ini_codec_fuzzer: section, key and value strings, the file, then the encoding byte.
    ini = (
        "; a comment\r\n[VESK]\r\nVersion=Ver2.0\r\nShoriColWidth0=0x40\r\nDirList1Cnt=$2\r\n"
        "\r\n[\u30c6\u30b9\u30c8]\r\nkey = value \r\nbroken line\n[Other]\nn=-2147483648\r"
    )
    head = ffp_string(b"VESK") + ffp_string(b"Mask1") + ffp_string(b" *.JPG;*.PNG; ")
    write("ini_codec_fuzzer", "utf8", head + b"\xef\xbb\xbf" + ini.encode("utf-8") + b"\x00")
    write("ini_codec_fuzzer", "utf16", head + b"\xff\xfe" + ini.encode("utf-16-le") + b"\x01")
    write("ini_codec_fuzzer", "cp932", head + ini.encode("cp932") + b"\x02")

    settings = (
        "[VESK]\r\nVersion=Ver2.0\r\nshozon=1\r\nDirList1Cnt=2\r\nDirList1-0=/tmp\r\n"
        "DirList1-1=/nonexistent\r\nDirList2Cnt=1\r\nDirList2-0=/\r\nMask1=*.JPG;\r\n"
        "DelChkListCnt=1\r\nDelChkList-0=err\r\nShoriColWidth0=120\r\n"
    )
    write("settings_loader_fuzzer", "utf8", b"\xef\xbb\xbf" + settings.encode("utf-8"))
    write("settings_loader_fuzzer", "utf16", b"\xff\xfe" + settings.encode("utf-16-le"))
    write("settings_loader_fuzzer", "off", b"[VESK]\r\nshozon=0\r\nHintChk=1\r\n")

    masks = {
        "list": (b"*.jpg; *.PNG;;README.", b"photo.Jpg"),
        "question": (b"*?*?.t?t", "\u65e5\u672c.txt".encode("utf-8")),
        "noext": (b"README.*", b"README"),
        "long": (b"*.*", b"x" * 300 + "\u3042".encode("utf-8")),
    }
    for name, (typed, file_name) in masks.items():
        write("mask_fuzzer", name, ffp_string(typed) + file_name)


if __name__ == "__main__":
    main()
