// The process entry of a framework program: static initialisation has run
// (the application object exists); the framework does the rest.
#include "platform/framework/afxwin.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
