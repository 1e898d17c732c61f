// The POS page's body, placed by the shell between the application header and the footer.
import { PosScreen } from './screen/PosScreen';

export default function PosPage() {
  return <PosScreen />;
}
