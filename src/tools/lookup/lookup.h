#pragma once

#include "services/definitions.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The phone/IP location lookup: what the typed value is, the request that
// looks it up, and the text cut out of the service's answer.
namespace lookup {

enum class Kind {
    Blank,   // nothing typed
    Ip,      // holds a "." anywhere: an IP address or a host name
    Mobile,  // at least 11 characters, numeric as a whole
    Neither, // anything else
};

// Texts of the result box.
extern const QString BlankInput;    // nothing typed
extern const QString NotRecognised; // neither an address nor a mobile number
extern const QString InvalidNumber; // the service refused the number
extern const QString SearchFailed;  // the number is not twice on the page
extern const QString IpNotFound;    // the IP page lacks its marker
extern const QString MobileSource;  // line after a mobile answer
extern const QString IpSource;      // line after an IP answer
extern const QString NetworkFailed; // the request got no answer

// Whether s reads as one number: an optional sign, digits with at most one
// decimal point, an optional exponent.
bool isNumeric(const QString& s);

// The value as typed, trimmed of spaces, judged.
Kind classify(const QString& trimmed);

struct Request {
    QString url;
    QString method;
    QByteArray body;
    QString headers; // lines joined by CR LF
};

// The value goes into the request as typed, without percent-encoding, as
// the "lookup-ip" and "lookup-mobile" definitions make it ("{address}",
// "{number}"); without them, as the built-in file does.
Request ipRequest(const services::Definitions& definitions, const QString& address);
Request ipRequest(const QString& address);
Request mobileRequest(const services::Definitions& definitions, const QString& number);
Request mobileRequest(const QString& number);

struct Result {
    QString text;
    bool focusInput = false; // put the focus back into the input
};

// The result box's text for an answer body B. number is the trimmed input of
// a mobile lookup.
// The pages are read as the "lookup-mobile" and "lookup-ip" definitions say
// (invalidMarks, resultStart, resultEnd); without definitions, the built-in
// ones.
Result mobileResult(const services::Definitions& definitions, const QString& body,
                    const QString& number);
Result ipResult(const services::Definitions& definitions, const QString& body);
Result mobileResult(const QString& body, const QString& number);
Result ipResult(const QString& body);

// What a lookup definition reads on body, a saved answer page (number: the
// mobile number it answers); nothing for another service.
std::optional<services::PageCheck> checkPage(const services::Definitions& definitions,
                                             const QString& service, const QByteArray& body,
                                             const QString& number);

} // namespace lookup
