#pragma once

#include <QObject>
#include <QQmlEngine>

namespace vf {

// The pages the screens push on the root navigator when the application
// (not the user) opens them. The root view (ui/shell/AppRoot.qml,
// `openPage`) knows the component of each kind.
class PageKinds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("names the pages only")
  public:
    enum class Kind {
        PairRequest,    // a pairing request, with its `model`
        Slideshow,      // the slideshow of the incoming or the local show
        RemoteControl,  // the remote control of the outgoing show
    };
    Q_ENUM(Kind)
};

using PageKind = PageKinds::Kind;

}  // namespace vf
