#include "app/net/server/pair_answer_channel.h"

namespace vf {

bool PairAnswerChannel::deliver(bool approved) {
    if (closed_) {
        return false;
    }
    closed_ = true;
    answer_ = approved;
    emit answered(approved);
    return true;
}

}  // namespace vf
