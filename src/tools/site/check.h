#pragma once

#include "services/definitions.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The check of the site overview's definitions (and the PageRank's) on a
// saved answer page, read by the same code as a query's answers.
namespace site {

// What service's definition reads on body, a saved answer for site; nothing
// when the service is none of the site overview's.
std::optional<services::PageCheck> checkPage(const services::Definitions& definitions,
                                             const QString& service, const QByteArray& body,
                                             const QString& site);

} // namespace site
