// A second program that saves the settings record, for the tests of saves
// that run at once or die half-way. Commands:
//   save VARIANT COUNT        saves configuration VARIANT (0 or 1) COUNT times
//   stop-in-save VARIANT N    saves once, stopping itself before the save's
//                             N-th write or sync of the disk
// Exits 0 when every save succeeded, 1 (saying why) when one failed, 2 on bad use.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"
#include "tests/support/failing_disk.h"
#include "tests/support/settings_values.h"

namespace {

bool SaveOnce(int variant) {
  CVncServerSettings s;
  ConfigureVariant(s, variant);
  CProgressJob job;
  int counter = 0;
  if (s.Save(job, &counter)) return true;
  std::fprintf(stderr, "save failed with error %u\n", static_cast<unsigned>(s.GetSaveError()));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int variant = std::atoi(argv[2]);
  int number = std::atoi(argv[3]);
  if (std::strcmp(argv[1], "save") == 0) {
    for (int i = 0; i < number; ++i)
      if (!SaveOnce(variant)) return 1;
    return 0;
  }
  if (std::strcmp(argv[1], "stop-in-save") == 0) {
    failing_disk::Install();
    failing_disk::StopAt(number);
    return SaveOnce(variant) ? 0 : 1;
  }
  return 2;
}
