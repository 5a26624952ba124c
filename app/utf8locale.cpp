// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "utf8locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>

namespace {

const char *const utf8CharacterType = "C.UTF-8";

// The categories LC_ALL stands for, apart from LC_CTYPE itself (glibc's list).
const char *const otherCategories[] = {"LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY",
                                       "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS",
                                       "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

} // namespace

void UseUtf8CharacterType()
{
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    // A system without C.UTF-8: leave it to Qt, which then tells the user.
    if (std::setlocale(LC_CTYPE, utf8CharacterType) == nullptr)
        return;
    // Qt's application object sets the locale from the environment again, so the
    // change goes there too. LC_ALL would override LC_CTYPE: it is spelt out category by
    // category instead, which selects the same locale for every other category.
    const char *allValue = std::getenv("LC_ALL");
    const std::string all = allValue != nullptr ? allValue : "";
    if (!all.empty()) {
        for (const char *category : otherCategories)
            setenv(category, all.c_str(), 1);
        unsetenv("LC_ALL");
    }
    setenv("LC_CTYPE", utf8CharacterType, 1);
}
