// Needs the other test library, so it opens only once that one is in the process.
extern "C" int VeltoPreloadTestB();
extern "C" int VeltoPreloadTestA()
{
    return VeltoPreloadTestB() + 1;
}
