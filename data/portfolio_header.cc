/*
 * Builds the header a new portfolio starts with: sample owner data and preset factors. Fields not
 * set here keep what the constructor gave them.
 */
#include "data/portfolio_header.h"

namespace falbrix {

PortfolioHeader PortfolioHeader::Defaults() {
    PortfolioHeader h;
    h.SetHeaderMark(66);
    // Each slot gets the same two factors.
    for (int kind = 0; kind < kFactorSlots; ++kind) {
        h.SetStopLossFactor(kind, 0.89);
        h.SetSaleFeeFactor(kind, 0.985);
    }
    h.SetLastName("Beispielmann");
    h.SetFirstName("Anton");
    h.SetSalutation("Herr");
    h.SetStreet("Lindenweg 5");
    h.SetPostCode("20000");
    h.SetTown("Hamburg");
    h.SetPhonePrivate("0123/123456");
    h.SetPhoneBusiness("0123/123456");
    h.SetGiroAccount("12345678");
    h.SetDepotNo("12345678");
    h.SetBankName("Deutsche Bank");
    // Set as raw bytes, since the constant already is the stored form.
    h.SetAccessCodeBytes(kDefaultAccessCode);
    h.SetRefDateText("01.01.93");
    h.SetHeaderFileName("Test.FBQ");
    h.SetTradeCurrency("DM");
    h.SetAccessPrompt(0);
    return h;
}

}  // namespace falbrix
