// The player executable: every game ships a copy of it beside its data folder.
#include "Runtime/Player/PlayerMain.h"

int main(int argc, char** argv)
{
    return PlayerMain(argc, argv);
}
