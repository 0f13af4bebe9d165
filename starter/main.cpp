#include "starter/ui/AppStarter.h"

int main(int argc, char** argv) {
    return com::kelto::starter::AppStarter::main(argc, argv);
}
