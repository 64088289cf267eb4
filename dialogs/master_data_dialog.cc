/*
 * Lets the user edit the text fields of the portfolio header, driven by one table. SetupWindow and
 * Ok both walk it, so a new row is loaded and stored without further code.
 */
#include "dialogs/master_data_dialog.h"

namespace falbrix::dialogs {

namespace {

// The member pointers carry no object: they are called on header_. A setter must take a
// string_view and return bool to fit.
struct Field {
    int id;
    std::string (PortfolioHeader::*get)() const;
    bool (PortfolioHeader::*set)(std::string_view);
};

// Getter and setter of a row must belong to the same item; the compiler accepts any mix of them.
constexpr Field kFields[] = {
    {4201, &PortfolioHeader::FirstName, &PortfolioHeader::SetFirstName},
    {4202, &PortfolioHeader::LastName, &PortfolioHeader::SetLastName},
    {4203, &PortfolioHeader::Street, &PortfolioHeader::SetStreet},
    {4204, &PortfolioHeader::PostCode, &PortfolioHeader::SetPostCode},
    {4205, &PortfolioHeader::Town, &PortfolioHeader::SetTown},
    {4206, &PortfolioHeader::PhonePrivate, &PortfolioHeader::SetPhonePrivate},
    {4207, &PortfolioHeader::PhoneBusiness, &PortfolioHeader::SetPhoneBusiness},
    {4208, &PortfolioHeader::GiroAccount, &PortfolioHeader::SetGiroAccount},
    {4209, &PortfolioHeader::DepotNo, &PortfolioHeader::SetDepotNo},
};

}  // namespace

MasterDataDialog::MasterDataDialog(platform::Host& host, platform::Window* owner,
                                   PortfolioHeader& header)
    : Window(host, "STAMM", owner), header_(header) {}

void MasterDataDialog::SetupWindow() {
    for (const Field& f : kFields) SetText(f.id, (header_.*f.get)());
}

void MasterDataDialog::Ok() {
    // The fields refuse what a record cannot hold and take no more than it does.
    for (const Field& f : kFields) (header_.*f.set)(Text(f.id));
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
