#pragma once

#include <QString>
#include <optional>

#include "app/session/session_records.h"

namespace vf {

// The text the preparing view shows for a show's problem: a catalog text,
// or the error itself for a failed preparation; none without a problem.
std::optional<QString> showProblemText(ShowProblem problem, const QString& detail = {});

}  // namespace vf
