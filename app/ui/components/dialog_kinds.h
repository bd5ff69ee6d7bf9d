#pragma once

#include <QObject>
#include <QQmlEngine>

namespace vf {

// The dialogs a view model can ask the screens for. The model names the
// dialog by its kind and hands its properties; the root view's
// `DialogHost` (ui/shell/DialogHost.qml) knows the component of each kind.
// Every dialog is a Popup with `signal done(var result)`.
class DialogKinds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("names the dialogs only")
  public:
    enum class Kind {
        Message,           // a message with one button (bottom)
        Confirm,           // a yes-or-no question
        TextInput,         // a one-line text
        Interval,          // the slide interval's seconds
        TransitionPicker,  // the slide transition
        Language,          // the language setting
        AccentColor,       // the accent colour setting
        PortDiscovery,     // the port and discovery settings
        QuickOptions,      // the show tab's quick options
        AddDevice,         // the ways of adding a device
        AddByAddress,      // a device looked up by its address
        EditDevice,        // a paired device's record
    };
    Q_ENUM(Kind)
};

using DialogKind = DialogKinds::Kind;

}  // namespace vf
