#pragma once

#include <QObject>
#include <memory>

#include "app/ui/components/dialog_opener.h"
#include "app/ui/remote/remote_command_planner.h"

namespace vf {

class Clock;

// What the remote control screen reaches of the application: the outgoing
// show's seams, the clock of the ring's wait and the dialogs. Start-up
// makes one per engine (a child of it); each page's `RemoteControlModel`
// takes its parts from it. A test of one piece gets one with nothing
// behind it.
class RemoteControlServices : public QObject {
    Q_OBJECT
  public:
    struct Parts {
        RemoteShowSeams seams;
        std::shared_ptr<Clock> clock;
        // Opens a dialog of the module with its properties and waits for
        // its result (none when closed without one).
        DialogOpener openDialog;
    };

    explicit RemoteControlServices(Parts parts, QObject* parent = nullptr);
    ~RemoteControlServices() override;

    // The services made for the engine of `object`; inert ones otherwise.
    static RemoteControlServices* of(QObject* object);

    const Parts& parts() const { return parts_; }

  private:
    Parts parts_;
};

}  // namespace vf
