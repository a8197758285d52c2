// Writes the large hostile documents into a fuzz corpus folder.
//
//   write_hostile_documents <folder> patch_file|state
//
// For the state target each file starts with the byte that asks the fuzz
// target to frame the rest like a saved state.

#include "tests/kit/HostileDocuments.h"

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "patch_file") != 0 && std::strcmp(argv[2], "state") != 0))
    {
        std::fprintf(stderr, "usage: write_hostile_documents <folder> patch_file|state\n");
        return 2;
    }
    const bool state = std::strcmp(argv[2], "state") == 0;
    for (const auto& doc : lwtest::hostile::largeDocuments())
    {
        const std::string path = std::string(argv[1]) + "/large-" + doc.name;
        std::ofstream out(path, std::ios::binary);
        if (state)
            out << '\x01' << lwtest::hostile::asState(doc.patchText);
        else
            out << doc.patchText;
        out.close();
        if (! out)
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
