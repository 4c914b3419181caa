#include "run_import.h"

int32_t RunImport(void* hostWindow) {
  ImportAtBoundary(
      [hostWindow] {
        const platform::System system = platform::ThisSystem(platform::MyMusicFolder(hostWindow),
                                                             platform::ITunesPreferenceFiles());
        return marovel::Import(system);
      },
      [hostWindow](marovel::Message message) {
        try {
          platform::ShowWarning(hostWindow, marovel::MessageText(message));
        } catch (...) {  // a warning that cannot be shown is not worth the host
        }
      });
  return 0;
}
