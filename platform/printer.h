#pragma once

#include <optional>
#include <string>

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "platform/result.h"

namespace vqx::platform {

// A print job on a chosen and set-up printer. Sizes are device pixels of the printable area.
class Printer {
public:
    virtual ~Printer() = default;

    virtual void SetTitle(const std::string& title) = 0;
    virtual std::string Title() const = 0;
    virtual Status BeginDocument() = 0;
    virtual void NewPage() = 0;
    virtual void EndDocument() = 0;
    // Ends the job and discards what was printed.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;

    virtual Size PageSize() const = 0;
    // The whole sheet and where the printable area lies on it, when the printer reports them.
    virtual std::optional<Size> PhysicalPageSize() const = 0;
    virtual std::optional<Point> PrintableOffset() const = 0;

    // The canvas of the current page. Precondition: Printing().
    virtual Canvas& PageCanvas() = 0;
};

}  // namespace vqx::platform
