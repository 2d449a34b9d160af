#!/usr/bin/env python3
"""Builds the Thai names data (data/names/th/) from the Thai trade site's data.

The community names data has no Thai. The Thai trade site names the same
stats and static items as the English site under the same ids, so its texts
give Thai's modifier wordings and item names:

  stats.ndjson  one row per row of data/names/en/stats.ndjson that has trade
                ids: the same "ref", "id" and "trade", with the Thai texts of
                those ids as its matchers (their group suffix, such as
                " (ของไอเทม)" for " (Local)", cut off as the copies show them)
  items.ndjson  the Thai names of the static items (currency, fragments,
                runes, waystones, ...) paired with their English names by id;
                then every base item of the community data under its English
                name, which the Thai client shows untranslated ("Gemini Bow",
                "Volant Quiver" in Thai copies, whose item names and affix
                names are English too), and so every unique. Categories and
                namespaces are the community data's for the same English name.

    python3 tools/build-thai-names.py [SHARED_DATA]

SHARED_DATA defaults to ../shared/data beside the repository. The output is
data the program ships; its licence notice is data/names/th/LICENSE.
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAMES = os.path.join(ROOT, "data", "names")
# The community items file whose English names and categories the Thai
# bases take; any language's file names the same items.
BASES_FROM = "de"

GROUP_SUFFIX = re.compile(r" \((Local|Global|Gold Piles|Jewel|Charm|Flask|Weapons|Armour|Jewellery)\)$")
TRAILING_PARENS = re.compile(r" \([^()]*\)$")


def load(path):
    with open(path, encoding="utf-8-sig") as f:
        return json.load(f)


def texts_by_id(data):
    groups = data["result"] if isinstance(data, dict) else data
    out = {}
    for group in groups:
        for entry in group["entries"]:
            out.setdefault(entry["id"], entry["text"])
    return out


def static_by_id(data):
    out = {}
    for group in data["result"]:
        for entry in group["entries"]:
            if "text" in entry:
                out.setdefault(entry["id"], (group["id"], entry["text"]))
    return out


def dump(row):
    return json.dumps(row, ensure_ascii=False, separators=(", ", ": "))


def main():
    shared = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(ROOT), "shared", "data")
    trade = os.path.join(shared, "trade2", "xiletrade")
    en_stats = texts_by_id(load(os.path.join(trade, "en-US", "FiltersTwo.json")))
    th_stats = texts_by_id(load(os.path.join(trade, "th-TH", "FiltersTwo.json")))
    en_static = static_by_id(load(os.path.join(trade, "en-US", "CurrencyTwo.json")))
    th_static = static_by_id(load(os.path.join(trade, "th-TH", "CurrencyTwo.json")))
    os.makedirs(os.path.join(NAMES, "th"), exist_ok=True)

    stats_out = []
    with open(os.path.join(NAMES, "en", "stats.ndjson"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            row = json.loads(line)
            ids = (row.get("trade") or {}).get("ids") or {}
            if not ids or all(kind == "pseudo" for kind in ids):
                continue
            hashes = row["ref"].count("#")
            matchers = []
            for kind, kind_ids in ids.items():
                if kind == "pseudo":
                    continue
                for stat_id in kind_ids:
                    text = th_stats.get(stat_id)
                    english = en_stats.get(stat_id)
                    if text is None or english is None:
                        continue
                    # The site marks a stat's group after its text; a copy
                    # shows the line without it.
                    if GROUP_SUFFIX.search(english):
                        text = TRAILING_PARENS.sub("", text)
                    if text.count("#") != hashes or text in matchers:
                        continue
                    matchers.append(text)
            if not matchers:
                continue
            out = {"ref": row["ref"], "matchers": [{"string": m} for m in matchers], "trade": row["trade"]}
            if "id" in row:
                out["id"] = row["id"]
            stats_out.append(dump(out))

    community = {}
    with open(os.path.join(NAMES, BASES_FROM, "items.ndjson"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            row = json.loads(line)
            if not row.get("refName"):
                continue
            community.setdefault(row["refName"], row)

    items_out = []
    seen = set()

    def add_item(name, english):
        if name in seen:
            return
        seen.add(name)
        known = community.get(english)
        out = {"name": name, "refName": english, "namespace": known["namespace"] if known else "ITEM"}
        if known and known.get("craftable"):
            out["craftable"] = {"category": known["craftable"].get("category")}
        items_out.append(dump(out))

    for static_id, (group, text) in th_static.items():
        english = en_static.get(static_id)
        if english is None:
            continue
        add_item(text, english[1])
    for english in community:
        add_item(english, english)

    with open(os.path.join(NAMES, "th", "stats.ndjson"), "w", encoding="utf-8") as f:
        f.write("\n".join(stats_out) + "\n")
    with open(os.path.join(NAMES, "th", "items.ndjson"), "w", encoding="utf-8") as f:
        f.write("\n".join(items_out) + "\n")
    print("th: %d stat rows, %d item names" % (len(stats_out), len(items_out)))


if __name__ == "__main__":
    main()
