import { bootPage } from '../shell/boot';

bootPage('reports');
