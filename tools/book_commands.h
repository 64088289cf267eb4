// The falbrix-cli commands that show a portfolio as the program does: its
// list views, balance, sums and transaction balance, and the year-end.
#pragma once

#include <string>
#include <vector>

namespace falbrix {

// Whether command is one of list, balance, sums, transactions-balance, year-end.
bool IsBookCommand(const std::string& command);

// Runs it on the arguments after the command; the exit status.
int RunBookCommand(const std::string& command, const std::vector<std::string>& args);

extern const char* const kBookCommandsUsage;

// Fixes the program clock to a date TT.MM.JJ; false for any other text.
bool SetToday(const std::string& text);

}  // namespace falbrix
