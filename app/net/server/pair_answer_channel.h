#pragma once

#include <QObject>
#include <optional>

namespace vf {

// Where the local user's yes or no to a waiting pairing request goes. It
// takes one answer; a later one is ignored.
class PairAnswerChannel : public QObject {
    Q_OBJECT
  public:
    // False when the channel was already closed.
    bool deliver(bool approved);
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }
    const std::optional<bool>& answer() const { return answer_; }

  signals:
    void answered(bool approved);

  private:
    bool closed_ = false;
    std::optional<bool> answer_;
};

}  // namespace vf
