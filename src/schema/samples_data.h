// The sample rows of the four templates, one function per database. Internal
// to the schema library: other code reads them through SamplesOf
// (templates.h).
#pragma once

#include <vector>

#include "schema/templates.h"

namespace glf::schema::detail {

const std::vector<SampleTable>& GearloftSamples();
const std::vector<SampleTable>& MgmtDataSamples();
const std::vector<SampleTable>& ShopDataSamples();
const std::vector<SampleTable>& WOrdersSamples();

}  // namespace glf::schema::detail
