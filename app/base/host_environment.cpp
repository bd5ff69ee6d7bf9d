/*
 * Keeps one environment for the process, with null pointers until they are set.
 */
#include "app/base/host_environment.h"

namespace vf {

HostEnvironment& hostEnvironment() {
    static HostEnvironment env;
    return env;
}

}  // namespace vf
