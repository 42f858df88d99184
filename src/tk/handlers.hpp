#pragma once
// The commands, bindings and wrapping rows a window part makes while it lays
// itself out, kept alive as long as the part is.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tk/callback.hpp"
#include "tk/flow.hpp"
#include "tk/interp.hpp"

namespace tk {

class Handlers {
  public:
    explicit Handlers(Interp& tk) : tk_(tk) {}

    /// A C++ handler as a Tcl command, for -command options.
    std::string command(std::function<void()> handler) {
        commands_.emplace_back(tk_, std::move(handler), "cmd");
        return commands_.back().name();
    }
    std::string command_with_args(Handler handler) {
        commands_.emplace_back(tk_, std::move(handler), "cmd");
        return commands_.back().name();
    }
    void bind(const std::string& path, const std::string& sequence, Handler handler,
              const std::vector<std::string>& fields) {
        bindings_.emplace_back(tk_, path, sequence, std::move(handler), fields);
    }
    void bind(const std::string& path, const std::string& sequence, std::function<void()> handler) {
        bindings_.emplace_back(tk_, path, sequence, std::move(handler));
    }
    void keep(Binding binding) { bindings_.push_back(std::move(binding)); }
    /// A wrapping row over the frame `row`.
    FlowRow& flow(const std::string& row) {
        flows_.push_back(std::make_unique<FlowRow>(tk_, row));
        return *flows_.back();
    }

  private:
    Interp& tk_;
    std::deque<Command> commands_;
    std::vector<Binding> bindings_;
    std::vector<std::unique_ptr<FlowRow>> flows_;
};

}  // namespace tk
