// The root of every page, in start-up order, outermost first. Each step shows what is inside it
// only once it is done, so no page reads a record before the store is restored and bound to
// this device.
import { AutoBackupRunner } from './AutoBackupRunner';
import { CoreGate } from './CoreGate';
import { DeviceBinding } from './DeviceBinding';
import { ReportsPreparation } from './ReportsPreparation';
import { RouteView } from './routes';
import { autoBackupTasks, RestoreGate } from './startup';
import { ThemeProvider } from './theme';

export function App() {
  return (
    <ThemeProvider>
      <CoreGate>
        <RestoreGate>
          <DeviceBinding>
            <AutoBackupRunner tasks={autoBackupTasks}>
              <ReportsPreparation>
                <RouteView />
              </ReportsPreparation>
            </AutoBackupRunner>
          </DeviceBinding>
        </RestoreGate>
      </CoreGate>
    </ThemeProvider>
  );
}
