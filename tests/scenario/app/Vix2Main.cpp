// The program's own main(), under a name that the tests can call.
#define main Vix2Main
#include "../../../app/main.cpp"
