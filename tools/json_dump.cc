/*
 * Turns loaded records, lists and tables into JSON trees, which the caller prints. Fixed-layout
 * records are walked through their own kFields table, so names and order in the output come from
 * there; lists put their counters first and their items after them. The ordered JSON type keeps
 * the keys in the order they are inserted. The functions only read their arguments.
 */
#include "tools/json_dump.h"

#include <cstdio>

namespace falbrix {

namespace {

using Json = nlohmann::ordered_json;

template <class Record>
Json RecordJson(const Record& record) {
    Json j = Json::object();
    for (const FieldInfo& f : Record::kFields) {
        // There is no default branch: a field of a new FieldType would be missing from the output
        // without an error until it gets a case here.
        switch (f.type) {
            case FieldType::Text:
            case FieldType::Date:
                // Dates stay text as stored. The text has to be UTF-8, since the library's dump()
                // throws on anything else.
                j[f.name] = record.TextAt(f.offset, f.width);
                break;
            case FieldType::Real:
                j[f.name] = record.RealAt(f.offset);
                break;
            case FieldType::RealArray: {
                Json values = Json::array();
                // Each number takes 6 bytes and `width` counts bytes, not elements: a width of 18
                // gives three values, at offsets 0, 6 and 12.
                for (std::size_t at = 0; at < f.width; at += 6)
                    values.push_back(record.RealAt(f.offset + at));
                j[f.name] = values;
                break;
            }
            case FieldType::Int16:
                j[f.name] = record.Int16At(f.offset);
                break;
            case FieldType::Byte:
                j[f.name] = record.Bytes()[f.offset];
                break;
        }
    }
    return j;
}

template <class Item>
Json ListHead(const RecordList<Item>& list) {
    // A brace list made up only of pairs that start with a string becomes an object; an element of
    // another shape would turn the whole into an array.
    return Json{{"Count", list.Count()},
                {"Limit", list.Limit()},
                {"Delta", list.Delta()},
                {"Current", list.Current()},
                {"AddMode", list.AddMode()}};
}

Json PositionsJson(const PositionList& list) {
    Json j = ListHead(list);
    Json positions = Json::array();
    for (const Position& p : list.Items()) positions.push_back(PositionJson(p));
    j["Positions"] = std::move(positions);
    return j;
}

std::string Hex(const std::uint8_t* data, std::size_t n) {
    std::string out;
    // Two digits and the terminating zero; %02x keeps the leading zero, so byte 0x0a gives "0a"
    // and n bytes always give 2n characters.
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        out += two;
    }
    return out;
}

}  // namespace

Json PositionJson(const Position& position) {
    return RecordJson(position);
}
Json HeaderJson(const PortfolioHeader& header) {
    return RecordJson(header);
}

Json PortfolioFileJson(const FileVersion& version, const PortfolioFileContent& content) {
    Json portfolio = PositionsJson(content.portfolio.positions);
    portfolio["Header"] = HeaderJson(content.portfolio.header);
    Json spare = ListHead(content.spare);
    Json entries = Json::array();
    for (const SpareEntry& e : content.spare.Items())
        entries.push_back(Json{{"Name", e.Name()},
                               {"Data", Hex(e.Bytes().data() + SpareEntry::kNameWidth,
                                            SpareEntry::kSize - SpareEntry::kNameWidth)}});
    spare["Entries"] = std::move(entries);
    return Json{{"FileVersion", version.version},
                {"Portfolio", std::move(portfolio)},
                {"TransactionList", PositionsJson(content.transactions)},
                {"SpareList", std::move(spare)}};
}

Json CurrencyTableJson(const CurrencyTable& table) {
    Json rows = Json::array();
    // Goes through the whole fixed number of rows, so an element's index in the array is its row
    // number, with the home currency at 0.
    for (int row = 0; row < kCurrencyRows; ++row)
        rows.push_back(
            Json{{"Name", table.Name(row)}, {"Code", table.Code(row)}, {"Rate", table.Rate(row)}});
    return Json{{"CurrencyTable", std::move(rows)}};
}

Json SettingsJson(const ProgramSettings& settings) {
    return Json{{"ProgramSettings",
                 Json{{"FontSize", settings.FontSize}, {"DataVersion", settings.DataVersion}}}};
}

}  // namespace falbrix
