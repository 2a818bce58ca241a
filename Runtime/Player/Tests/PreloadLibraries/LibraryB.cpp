extern "C" int VeltoPreloadTestB()
{
    return 41;
}
