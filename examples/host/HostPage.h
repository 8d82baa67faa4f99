// The sample host's own page services: the page container it hands to OpenPage (a sheet with
// its media box and axis directions, with its document and property objects) and the page
// transform component each engine page creates, registered in the process's class table.
#pragma once

#include "vellmark/PageServices.h"

// What the host shows of a page: its media box in page units, the directions of its axes, and
// the scale from page units to device pixels. The page's top-left corner (its minimum x and y)
// lies at the window's top-left corner; the window is the page at that scale.
struct HostView {
    double minX = 0.0, maxX = 1000.0;
    double minY = 0.0, maxY = 800.0;
    SHORT directionX = -1, directionY = 1;
    double scale = 0.5;
    LONG nodeId = 1; // the page's node identifier; 0: the container reports none
    LONG Width() const;
    LONG Height() const;
};

// A page container with one reference, which the caller releases.
IPageContainer* CreateHostPageContainer(const HostView& view = HostView());

// Registers the page transform component under CLSID_PageTransform; pages made while it is
// registered show the view given. Revoke the cookie when done.
HRESULT RegisterHostPageTransform(DWORD* cookie, const HostView& view = HostView());
void RevokeHostPageTransform(DWORD cookie);
