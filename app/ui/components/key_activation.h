#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace vf {

// Return and keypad Enter press the focused button of its window as Space
// does: Qt Quick's buttons, check boxes, switches, tabs, rows and menu
// entries take only Space, so a dialog's button reached by Tab did nothing
// on Enter. One item in the root view serves every control of the window,
// its dialogs and menus included; a control that is not a button (a text
// field, a list) gets Enter as before.
class KeyActivation : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
  public:
    explicit KeyActivation(QQuickItem* parent = nullptr);
    ~KeyActivation() override;

    // Whether a key press or release is one that activates a button.
    static bool isActivationKey(const QKeyEvent& event);

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watch(QQuickWindow* window);

    QPointer<QQuickWindow> window_;
    // The button that took the press: its release goes to it, wherever the
    // focus went meanwhile.
    QPointer<QQuickItem> pressed_;
};

}  // namespace vf
