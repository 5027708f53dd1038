#include "file_manager/gate.hpp"

#include "base/panel.hpp"

namespace tavro::file_manager {

weft::Status require_file_manager_app(const weft::App& app) {
    return gate(app, "/app/file-manager", kFileManagerRefusal);
}

}  // namespace tavro::file_manager
