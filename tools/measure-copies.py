#!/usr/bin/env python3
"""Share of modifier lines matched on the real item copies, per language.

Reads every copy under the shared data's items/copies/<Language>/ through
item-read and counts its modifier lines and how many of them found a trade
stat. This is a measurement, not a test: it prints a table and asserts
nothing.

    python3 tools/measure-copies.py ITEM_READ [--names DIR] [--trade]

--names DIR  the names data folder (default: the shipped data/names)
--trade      also give each language its own trade site's data, as
             item-read's --data accepts it (otherwise English stats only)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.join(os.path.dirname(ROOT), "shared", "data")
COPIES = os.path.join(SHARED, "items", "copies")
TRADE = os.path.join(SHARED, "trade2")

# The trade data of each language as item-read's --data folder wants it:
# (stats, static) relative to trade2/.
FOREIGN_TRADE = {
    "cmn-Hant": ("xiletrade/zh-TW/FiltersTwo.json", "xiletrade/zh-TW/CurrencyTwo.json"),
    "de": ("xiletrade/de-DE/FiltersTwo.json", "xiletrade/de-DE/CurrencyTwo.json"),
    "es": ("xiletrade/es-ES/FiltersTwo.json", "xiletrade/es-ES/CurrencyTwo.json"),
    "fr": ("xiletrade/fr-FR/FiltersTwo.json", "xiletrade/fr-FR/CurrencyTwo.json"),
    "ja": ("xiletrade/ja-JP/FiltersTwo.json", "xiletrade/ja-JP/CurrencyTwo.json"),
    "ru": ("xiletrade/ru-RU/FiltersTwo.json", "xiletrade/ru-RU/CurrencyTwo.json"),
    "th": ("xiletrade/th-TH/FiltersTwo.json", "xiletrade/th-TH/CurrencyTwo.json"),
    "ko": ("ko/2026/stats.result-array.json", "ko/2026/static.result-array.json"),
    "pt": ("pt/stats.json", "pt/static.json"),
}


def data_folder(trade):
    folder = tempfile.mkdtemp(prefix="measure-copies-")
    os.makedirs(os.path.join(folder, "en"))
    shutil.copy(os.path.join(TRADE, "en", "stats.json"), os.path.join(folder, "en", "stats.json"))
    shutil.copy(os.path.join(TRADE, "en", "static.json"), os.path.join(folder, "en", "static.json"))
    if trade:
        for code, (stats, static) in FOREIGN_TRADE.items():
            os.makedirs(os.path.join(folder, code))
            shutil.copy(os.path.join(TRADE, stats), os.path.join(folder, code, "stats.json"))
            shutil.copy(os.path.join(TRADE, static), os.path.join(folder, code, "static.json"))
    return folder


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    item_read = args.pop(0)
    names = os.path.join(ROOT, "data", "names")
    trade = False
    verbose = False
    while args:
        arg = args.pop(0)
        if arg == "--names":
            names = args.pop(0)
        elif arg == "--trade":
            trade = True
        elif arg == "-v":
            verbose = True
        else:
            sys.exit("unknown argument " + arg)
    data = data_folder(trade)
    try:
        print("| language | copies | read | modifier lines | matched | share |")
        print("|---|---|---|---|---|---|")
        for language in sorted(os.listdir(COPIES)):
            copies = read = lines = matched = 0
            for name in sorted(os.listdir(os.path.join(COPIES, language))):
                with open(os.path.join(COPIES, language, name), "rb") as f:
                    text = f.read()
                copies += 1
                out = subprocess.run([item_read, "--data", data, "--names", names], input=text,
                                     capture_output=True, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
                result = json.loads(out.stdout)
                if result["item"] is not None:
                    read += 1
                for m in result["matches"]:
                    lines += 1
                    if m["stat"] is not None:
                        matched += 1
                    elif verbose:
                        print("  unmatched", language, name, m["text"], file=sys.stderr)
                if verbose and result["error"]:
                    print("  error", language, name, result["error"], file=sys.stderr)
            share = "%.0f %%" % (100.0 * matched / lines) if lines else "-"
            print("| %s | %d | %d | %d | %d | %s |" % (language, copies, read, lines, matched, share))
    finally:
        shutil.rmtree(data)


if __name__ == "__main__":
    main()
