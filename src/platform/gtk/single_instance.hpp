#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/instance_lock.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace quillet::gtk {

// One program per data folder, and the program's event loop. The first start on a folder owns a
// name on the session bus (keyed by the folder) and a lock file in it; a later start hands its
// activation to that program, which brings its window to the front, and ends. Without a session
// bus only the lock guards the folder, and a later start cannot reach the running window.
class SingleInstance {
 public:
  SingleInstance(const std::string& base_id, const std::filesystem::path& data_folder);
  // Gives up the bus name (waiting for the bus to confirm) and then the lock.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another program already runs on this folder.
  bool primary() const noexcept { return primary_; }
  // True when that other program was asked, over the bus, to show its window.
  bool reached_other() const noexcept { return reached_other_; }

  // What the primary does when a later start asks for its window, for as long as the returned
  // object lives (declare it after the window it shows).
  class Activation {
   public:
    explicit Activation(SingleInstance& instance) noexcept : instance_(&instance) {}
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;
    ~Activation() { instance_->activate_ = nullptr; }

   private:
    SingleInstance* instance_;
  };
  [[nodiscard]] Activation on_activate(std::function<void()> handler) {
    activate_ = std::move(handler);
    return Activation(*this);
  }

  // The primary's event loop on the main thread, until quit().
  void run();
  void quit();

 private:
  static void on_activate_signal(GApplication* application, gpointer self);
  void register_on_bus(const std::string& id);
  void register_locally();
  void release_bus_name() noexcept;

  ObjectPtr<GtkApplication> application_;
  ObjectPtr<GDBusConnection> bus_;  // kept, with the name, until the name is given up
  std::string bus_name_;
  std::optional<app::InstanceLock> lock_;
  SignalConnection activate_signal_;
  std::function<void()> activate_;
  bool primary_ = true;
  bool reached_other_ = false;
};

}  // namespace quillet::gtk
