// The user's texts of the fetch results, apart from the transport, so that
// the module carries no German and the texts are tested without a server.
#include <string>

#include "data/fetch.h"

namespace falbrix {

namespace {

// 16 MiB as "16 MB", the way the program's other texts name sizes.
std::string SizeText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " Bytes";
}

}  // namespace

std::string FetchErrorText(const FetchResult& result, const FetchSettings& settings) {
    switch (result.outcome) {
        case FetchOutcome::kAnswered:
            return {};
        case FetchOutcome::kTimeout:
            return "Zeitüberschreitung";
        case FetchOutcome::kConnectionFailed:
            return "Verbindung fehlgeschlagen";
        case FetchOutcome::kTls:
            return "Zertifikat nicht vertrauenswürdig";
        case FetchOutcome::kHttpStatus:
            return "HTTP-Status " + std::to_string(result.httpStatus);
        case FetchOutcome::kTooLarge:
            return "Antwort größer als " + SizeText(settings.answerLimit);
        case FetchOutcome::kRedirectToHttp:
            // From an address written with http://, only to its own host.
            return result.url.rfind("https://", 0) == 0
                       ? "Umleitung von https auf http abgelehnt"
                       : "Umleitung auf http bei einem anderen Rechner abgelehnt";
        case FetchOutcome::kTooManyRedirects:
            return "Mehr als " + std::to_string(settings.redirects) + " Umleitungen";
        case FetchOutcome::kCut:
            // Also an answer that only the connection's end ended: a cut
            // one could not be told from it.
            return "Antwort unvollständig, Verbindung vorzeitig beendet";
        case FetchOutcome::kCancelled:
            return "Abgebrochen";
        case FetchOutcome::kNotAllowed:
            return "Adresse nicht erlaubt (nur http und https)";
    }
    return "Unbekannter Fehler";
}

}  // namespace falbrix
