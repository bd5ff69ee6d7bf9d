#pragma once

// The one way a test skips because something it needs is missing here:
// root and the ip tool for network namespaces, a tool such as Xvfb or curl,
// a program of the build such as lumenhost. A developer's machine may lack
// them and the test says so as a skip; the CI installs and builds all of
// them, so under CI=true (set by .ci/run) a missing one fails the test
// instead of letting CTest count it as passed.
//
//   if (!NetNamespace::available()) {
//       VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
//   }
//
// Like QSKIP and QFAIL it returns from the test function. A skip for any
// other reason (a port another program holds) stays a plain QSKIP.

#include <QByteArray>
#include <QString>
#include <QTest>

namespace vf::test {

// True when the environment says this is the CI (CI=true, 1 or yes).
inline bool missingFailsHere() {
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1" || ci == "yes";
}

// The failure text of a missing need under the CI.
inline QString missingUnderCi(const char* reason) {
    return QStringLiteral("missing under CI=true, where it must be there: ") +
           QString::fromUtf8(reason);
}

}  // namespace vf::test

#define VF_SKIP_MISSING(reason)                                    \
    do {                                                           \
        if (::vf::test::missingFailsHere()) {                      \
            QFAIL(qPrintable(::vf::test::missingUnderCi(reason))); \
        }                                                          \
        QSKIP(reason);                                             \
    } while (false)
