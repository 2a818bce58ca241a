// Writes the engine assembly's internal-call declarations, generated from the binding list, to the file
// named by its one argument. The build runs it before it compiles VeltoEngine.dll.

#include "Tools/BindingGen/BindingDeclarationWriter.h"

#include <cstdio>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: VeltoBindingGen <output.cs>\n");
        return 2;
    }
    // The core table's families, then those the modules register themselves.
    std::vector<BindingFamilyDescriptor> families(std::begin(kCoreBindingFamilies), std::end(kCoreBindingFamilies));
    families.insert(families.end(), std::begin(kModuleBindingFamilies), std::end(kModuleBindingFamilies));
    std::string text;
    std::string error;
    if (!WriteBindingDeclarations(families.data(), uint32_t(families.size()), text, error))
    {
        std::fprintf(stderr, "VeltoBindingGen: %s\n", error.c_str());
        return 1;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "VeltoBindingGen: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "VeltoBindingGen: writing %s failed\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
