// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker.h"

#include "flashchecker.h"
#include "handoverchecker.h"
#include "historychecker.h"
#include "jobschecker.h"
#include "keepstillchecker.h"
#include "savedfileschecker.h"
#include "valueschecker.h"

// Each call builds a new set, so state a checker gathers, such as FlashChecker's links, starts
// empty with it. The caller owns the checkers, and the push_back order is the order of the
// returned vector.
std::vector<std::unique_ptr<Checker>> checkers()
{
    std::vector<std::unique_ptr<Checker>> all;
    all.push_back(std::make_unique<ValuesChecker>());
    all.push_back(std::make_unique<FlashChecker>());
    all.push_back(std::make_unique<JobsChecker>());
    all.push_back(std::make_unique<KeepStillChecker>());
    all.push_back(std::make_unique<SavedFilesChecker>());
    all.push_back(std::make_unique<HistoryChecker>());
    all.push_back(std::make_unique<HandOverChecker>());
    return all;
}
