#pragma once

#include <QObject>

namespace vf::test {

// Lets a test decide when a waiting handler goes on: await `opened`.
class Gate : public QObject {
    Q_OBJECT
  public:
    void open() { emit opened(); }
  signals:
    void opened();
};

}  // namespace vf::test
