#!/usr/bin/env python3
"""Writes the fuzzers' seed inputs into a folder per target: the byte images
of the tests' reference files and the sample portfolio, with a few variants
that reach the spare list and the early ends of the configuration files."""
import os
import re
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fixture(name):
    text = open(os.path.join(top, "tests/data/reference_images.h")).read()
    body = text[text.index(name):]
    body = body[: body.index(";")]
    return bytes.fromhex("".join(re.findall(r'"([0-9a-f]*)"', body)))


def with_spare_entries(image, names):
    # The spare list is the last object: type, Count, Limit, Delta, items, tail.
    head = len(image) - 12
    entries = b""
    for name in names:
        record = name.encode() + b"\0" * (17 - len(name)) + bytes(range(48))
        entries += b"\x6a\x00" + record
    count = len(names).to_bytes(2, "little")
    return image[: head + 2] + count + image[head + 4 : head + 8] + entries + image[head + 8 :]


def main(out):
    empty = fixture("kEmptyPortfolioHex")
    sample = open(os.path.join(top, "examples/beispiel.fbq"), "rb").read()
    currency = fixture("kDefaultCurrencyFileHex")
    portfolios = {
        "empty.fbq": empty,
        "beispiel.fbq": sample,
        "spare-entries.fbq": with_spare_entries(sample, ["Z", "A"]),
    }
    configs = {
        "currency.W10": currency,
        "currency-short.W10": currency[:100],
        "settings.cfg": bytes([0x68, 0, 0, 0, 1, 0]),
        "settings-short.cfg": bytes([0x68, 0, 2, 0]),
        "settings-large.cfg": bytes([0x68, 0, 2, 0, 1, 0]),
    }
    for target, seeds in (("portfolio_file", portfolios), ("load_path", portfolios),
                          ("config_files", configs)):
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            open(os.path.join(folder, name), "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "seeds")
