#pragma once

#include <QString>

namespace vf::test {

class ShellFixture;

// The remote control screen's pieces of the screenshot gallery: an outgoing
// show published into a session notifier of its own ("remote-…" pieces).
// `prepare` makes the screen's services for the engine before the root
// view loads; `open` pushes the screen (which makes its own model) and puts
// the show in the state the piece names. False for a name it does not know.
bool isRemotePiece(const QString& piece);
void prepareRemotePiece(const QString& piece, ShellFixture& fixture);
bool openRemotePiece(const QString& piece, ShellFixture& fixture);

}  // namespace vf::test
