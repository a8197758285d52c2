#pragma once

#include "engine/PatchData.h"

#include <string>
#include <vector>

// Builds a patch record: hands out module ids, lines modules up edge to edge
// in their rows and numbers cable colours in cable order.
struct PatchBuilder
{
    static constexpr int rowCount = 8;

    PatchData patch;
    int32_t nextId = 1;
    int32_t rowX[rowCount] = {};

    int addModule(const std::string& type, int row, std::vector<ParamState> params = {});
    void addCable(int from, const std::string& fromPort, int to, const std::string& toPort);
    void addStereoOut(int moduleId, const std::string& leftPort, const std::string& rightPort);
};

// The names of the built-in templates, index = template number.
const std::vector<std::string>& templateNames();

// A fresh record of template `index`; 0 and unknown indices give an empty patch.
PatchData buildTemplate(int index);
