/*
 * Builds the desktop host and exits with what run() returns.
 */
#include "desktop_host.hpp"

int main(int, char**) {
    DesktopHost host;
    return host.run();
}
