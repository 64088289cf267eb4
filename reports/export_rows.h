// The export of the positions or sold records as a table of cells: a header
// row of German column names, then one row per record. The figures come
// from FiguresOf and the sold-record functions, so the export agrees with
// the lists. No user-interface library.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "arithmetic/valuation.h"
#include "data/portfolio.h"

namespace falbrix {

enum class ExportFormat { German, International };

using ExportRow = std::vector<std::string>;

// "Aktie", "Option", "Anleihe", "Nullkupon"; the number for an unknown kind.
std::string KindWord(int kind);

// Amounts with 2 decimals, percentages with 4, computed prices and changes
// of prices with 6; stored values (rates included) as StoredCell, so that a
// spreadsheet multiplies with what the file holds.
inline constexpr int kAmountDecimals = 2;
inline constexpr int kPercentDecimals = 4;
inline constexpr int kComputedPriceDecimals = 6;

// A text cell as written: one that a spreadsheet would read as a formula
// (it begins with "=", "+", "-", "@", a tab or a carriage return) gets a
// leading "'", so that opening an export runs nothing. Numbers never pass
// through here.
std::string TextCell(std::string text);

// A decimal comma in the German format; ShortestCell is the shortest text
// that reads back to the same double.
std::string FixedCell(double value, int decimals, ExportFormat format);
// The change from refRate to rate, both stored: to the decimals of the
// longer of their StoredCell texts, where their difference is exact.
std::string RateChangeCell(double rate, double refRate, ExportFormat format);
std::string ShortestCell(double value, ExportFormat format);
// A value stored in the file as the shortest text that the file would store
// as the same value (so a typed 256.9 reads 256.9); other values as
// ShortestCell.
std::string StoredCell(double value, ExportFormat format);

// The column of the current price ("Kurs"), which a sold record's export
// names the sale price; the price import reads it back by that name.
inline constexpr std::size_t kCurrentPriceColumn = 12;

std::vector<ExportRow> PositionRows(const PositionList& positions, const Valuation& valuation,
                                    ExportFormat format);
std::vector<ExportRow> TransactionRows(const TransactionList& transactions,
                                       const CurrencyTable& currencies, ExportFormat format);

// Writes the rows, quoting by RFC 4180 (CRLF line ends); the German format
// starts with a UTF-8 byte-order mark so that a spreadsheet takes the
// encoding without asking.
void WriteExport(std::ostream& out, const std::vector<ExportRow>& rows, ExportFormat format);
// The same into a file, whole or not at all (WriteFileAtomically): a file
// that was there stays when this fails.
bool WriteExportFile(const std::string& path, const std::vector<ExportRow>& rows,
                     ExportFormat format);

}  // namespace falbrix
