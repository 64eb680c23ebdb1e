// One ONVIF scope URI, held split into scheme, authority, category and value.
#pragma once

#include "xml/ws_discovery_scope.h"

#include <cstdint>

// "onvif://www.onvif.org/type/video_encoder" is scheme "onvif", authority "www.onvif.org", category
// TypeCategory and value "video_encoder". A plain value; parsing accepts every text.
class ONVIFScopeItem : public WSDiscoveryScope {
public:
    enum Category : std::int32_t {
        NoneCategory = 0,
        ProfileCategory = 1,
        LocationCategory = 2,
        HardwareCategory = 3,
        NameCategory = 4,
        TypeCategory = 5,
    };

    explicit ONVIFScopeItem(Category itemCategory = NoneCategory, dvr::UString itemValue = {},
                            dvr::UString scheme = "onvif", dvr::UString authority = "www.onvif.org")
        : category(itemCategory), schemeAttribute(std::move(scheme)), authorityAttribute(std::move(authority)),
          value(std::move(itemValue))
    {
    }

    // The category's word: "profile", "location", "hardware", "name", "type"; "" for NoneCategory and
    // any other value.
    static dvr::UString toString(Category category);
    // The category whose word equals the text in any letter case; NoneCategory when none does.
    static Category toCategory(dvr::UString const& text);
    // The item of a scope URI text; never fails. A text without "//" is all path (scheme and
    // authority empty); a port after the authority is dropped; the first path segment is the category
    // when it is a category word, and the rest of the path is the value (the whole path otherwise).
    static ONVIFScopeItem toScopeItem(dvr::UString const& text);

    std::unique_ptr<WSDiscoveryScope> clone() const override;
    // Whether this item, a scope of the recorder, matches the scope a client names (an item, or a
    // text parsed as one): both valid, the same scheme and authority, and either the client's
    // category is none or the categories agree and the client's value segments, compared in lower
    // case, are a leading part of this item's.
    bool matches(WSDiscoveryScope const* other) const override;
    bool matches(ONVIFScopeItem const& other) const { return matches(static_cast<WSDiscoveryScope const*>(&other)); }
    // False only for an "onvif" scope whose first path segment is no category word.
    bool isValid() const override;
    // scheme "://" authority "/", then the category word and "/" when there is a category, then value.
    dvr::UString toString() const override;

    Category category = NoneCategory;
    dvr::UString schemeAttribute;
    dvr::UString authorityAttribute;
    dvr::UString value;
};
