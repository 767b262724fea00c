// The one application object of the configuration program.
#include "app/kalvnccfg_app.h"

CkalVNCCfgApp theApp;
